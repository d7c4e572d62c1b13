# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# A subcommand's CLI11 --help as roff for a man page: its "Usage:" line opens a
# subsection (the description above it follows the heading), each entry
# ("  NAME  text", the text perhaps on indented lines below) becomes a tagged
# paragraph, and any other line is text.

# Text as roff: backslashes and hyphens escaped, no line taken for a request.
function roff(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    if (s ~ /^[.']/) s = "\\&" s
    return s
}

/^Usage: / {
    sub(/^Usage: /, "")
    print ".SS \"" roff($0) "\""
    if (lead != "") print lead
    after_usage = 1
    next
}
/^$/ { next }
/^  [^ ]/ {
    line = substr($0, 3)
    if (match(line, /  +/)) {
        tag = substr(line, 1, RSTART - 1)
        text = substr(line, RSTART + RLENGTH)
    } else {
        tag = line
        text = ""
    }
    print ".TP"
    print "\\fB" roff(tag) "\\fR"
    if (text != "") print roff(text)
    next
}
/^   / { sub(/^ +/, ""); print roff($0); next }
after_usage { print ".PP"; print roff($0); next }
{ lead = lead (lead == "" ? "" : "\n") roff($0) }

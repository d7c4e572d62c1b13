// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// CLI11's --help in plain words for both programs: an option shows the name of its
// value (--space KB, --output FILE), and its description says, in words, that it is
// required, its default and what it cannot be used with, where CLI11 would print its
// own labels. (Validators given to such options carry an empty description, which
// keeps CLI11 from adding theirs to the value's name.)
#ifndef VEXO_TOOLS_PLAIN_HELP_H
#define VEXO_TOOLS_PLAIN_HELP_H

#include <CLI/CLI.hpp>
#include <string>

namespace vexo_tools {

class plain_help : public CLI::Formatter {
public:
    // "--space KB"; a positional shows its name alone, "NAME..." when it takes many.
    std::string make_option_opts(const CLI::Option *opt) const override {
        if (!opt->nonpositional()) return opt->get_expected_max() == CLI::detail::expected_max_vector_size ? "..." : "";
        if (opt->get_type_size() == 0 || opt->get_type_name().empty()) return "";
        return " " + opt->get_type_name();
    }
    // The description, then "(required)", "(default: X)", "cannot be used with --Y".
    std::string make_option_desc(const CLI::Option *opt) const override {
        std::string text = opt->get_description();
        if (opt->nonpositional() && opt->get_required()) text += " (required)";
        if (!opt->get_default_str().empty()) text += " (default: " + opt->get_default_str() + ")";
        std::string others;
        for (const CLI::Option *other : opt->get_excludes()) others += (others.empty() ? "" : ", ") + other->get_name();
        if (!others.empty()) text += continued(text, "; ", "cannot be used with " + others);
        return text;
    }

private:
    // `more` to go behind `text`, after `glue`, or on a line of its own where the line
    // would run past the 50 columns the help's texts keep to.
    static std::string continued(const std::string &text, const std::string &glue, const std::string &more) {
        size_t line = text.size() - (text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
        return line + glue.size() + more.size() > 50 ? glue.substr(0, glue.size() - 1) + "\n" + more : glue + more;
    }
};

}  // namespace vexo_tools

#endif

// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// mkinstall: builds VEXO installer files, lists, tests and extracts them, writes the
// bare installer program and makes floppy images and disk sets.
// Exit status: 0 done, 1 the work failed (with every reason on stderr), 2 a usage error.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "about.h"
#include "build.h"
#include "embedded_stub.h"
#include "image.h"
#include "inspect.h"
#include "lzw_pipeline.h"
#include "manifest.h"
#include "payload/host/alongside.h"
#include "plain_help.h"
#include "progress.h"
#include "set_images.h"
#include "set_write.h"
#include "shown.h"

namespace {

const int usage_error = 2;

// Everything the command line gives, each command's part bound by its set-up.
struct command_line {
    mkinstall::build_options build;
    std::string method = mkinstall::method_word(mkinstall::coding::automatic), date;
    bool best = false, greedy = false;
    std::string installer, dir;  // list, test and extract
    std::vector<std::string> images;  // list and test: the installer, or a set's images; extract's images
    std::vector<std::string> names;
    bool json = false, to_stdout = false, overwrite = false;
    bool verbose = false, quiet = false;  // build, test and extract
    std::string stub_output;
    mkinstall::image_options image;
    bool set = false;  // image --set
};

// Says what was wrong with the command line and where help is; the usage status.
int usage(const std::string &what, const std::string &command) {
    std::fprintf(stderr, "mkinstall: %s\nRun 'mkinstall %s--help' for usage.\n", what.c_str(),
                 command.empty() ? "" : (command + " ").c_str());
    return usage_error;
}

// At exit, as GNU's close_stdout: standard output is flushed and closed, and a write
// that failed on it (a full disk, a closed pipe's end) fails the run with status 1.
void close_stdout() {
    bool pending = __fpending(stdout) != 0, failed = ferror(stdout) != 0;
    errno = 0;
    if (fclose(stdout) != 0 && (pending || errno != EBADF)) failed = true;
    if (!failed) return;
    std::fprintf(stderr, "mkinstall: cannot write the output%s%s\n", errno ? ": " : "", errno ? strerror(errno) : "");
    _exit(1);
}

// The check of --method: only its names, and a message that lists them.
CLI::Validator method_check() {
    return CLI::Validator(
        [](std::string &word) {
            mkinstall::coding method;
            return mkinstall::method_named(word, &method)
                       ? std::string()
                       : "'" + word + "' is not a method; use " + mkinstall::method_words(", ", " or ");
        },
        "");
}

// The check of --date: a DOS date and time.
CLI::Validator date_check() {
    return CLI::Validator(
        [](std::string &text) {
            mkinstall::dos_stamp stamp;
            std::string why;
            return mkinstall::parse_stamp(text, &stamp, &why) ? std::string() : why;
        },
        "");
}

// The check of --jobs: a number of threads from 1 to jobs_max.
CLI::Validator jobs_check() {
    return CLI::Validator(
        [](std::string &text) {
            char *end;
            errno = 0;
            long value = strtol(text.c_str(), &end, 10);
            bool ok = !text.empty() && isdigit((unsigned char)text[0]) && !*end && !errno && value >= 1 &&
                      value <= (long)mkinstall::jobs_max;
            return ok ? std::string()
                      : "'" + text + "' is not a number of threads from 1 to " + std::to_string(mkinstall::jobs_max);
        },
        "");
}

// The check of an output file's name: not empty.
CLI::Validator name_check() {
    return CLI::Validator([](std::string &name) { return name.empty() ? "the file name is empty" : ""; }, "");
}

// The check of a file to read: a folder named in its place is said as such (what
// else is wrong with it is found when it is opened).
CLI::Validator input_file_check() {
    return CLI::Validator(
        [](std::string &path) {
            struct stat st;
            return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? "'" + path + "' is a folder, not a file"
                                                                       : std::string();
        },
        "");
}

// --default-dir in capitals, as DOS keeps a path, and only one the installer's
// editor takes.
CLI::Validator default_dir_check() {
    return CLI::Validator(
        [](std::string &dir) {
            dir = mkinstall::ascii_upper(dir);
            std::string why = mkinstall::default_dir_problem(dir);
            return why.empty() ? why : "'" + mkinstall::printable(dir.data(), dir.size()) + "': " + why;
        },
        "");
}

// --space in decimal digits only, made plain for CLI11, which would take 0x10 as 16
// and 010 as 8.
CLI::Validator decimal_check() {
    return CLI::Validator(
        [](std::string &text) {
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
                return "'" + text + "' is not a number of KB in decimal digits";
            text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
            return std::string();
        },
        "");
}

// SOURCE_DATE_EPOCH, when set, as seconds since 1970 in UTC (else -1); false, with the
// usage error said for `command`, when it is malformed.
bool source_date_epoch(const std::string &command, int64_t *epoch) {
    const char *text = getenv("SOURCE_DATE_EPOCH");
    *epoch = -1;
    if (!text || !*text) return true;
    char *end;
    errno = 0;
    long long value = strtoll(text, &end, 10);
    if (!*end && !errno && value >= 0 && text[0] >= '0' && text[0] <= '9') {
        *epoch = value;
        return true;
    }
    usage(std::string("SOURCE_DATE_EPOCH '") + text + "' is not a whole number of seconds since 1970", command);
    return false;
}

// -v and -q of build, test and extract.
void add_telling(CLI::App *command, command_line *line) {
    CLI::Option *verbose = command->add_flag("-v,--verbose", line->verbose, "List each file as it is done");
    command->add_flag("-q,--quiet", line->quiet, "Say nothing but what went wrong (no progress, no list, no warning)")->excludes(verbose);
}

// How much the command says, from -v and -q; the list of files goes to `list`.
void set_telling(const command_line &line, FILE *list) {
    mkinstall::set_telling(line.quiet     ? mkinstall::telling::quiet
                           : line.verbose ? mkinstall::telling::verbose
                                          : mkinstall::telling::normal,
                           list);
}

// build's options: the output, the header's fields, the stub, the coding and the sources.
void set_up_build(CLI::App *command, command_line *line) {
    mkinstall::build_options &build = line->build;
    command->add_option("-o,--output", build.output, "Installer file to write")
        ->required()
        ->check(name_check())
        ->type_name("FILE");
    command->add_option("--default-dir", build.default_dir, "Destination offered to the user")
        ->capture_default_str()
        ->transform(default_dir_check())
        ->type_name("DIR");
    command->add_option("--space", build.space_kb, "Free space in KB the product needs (default: the files' total)")
        ->transform(decimal_check())
        ->check(CLI::Range((int64_t)0, mkinstall::largest_size).description(""))
        ->type_name("KB");
    command->add_option("--stub", build.stub, "The bare installer program (an MZ executable)")
        ->check(input_file_check())
        ->type_name("FILE");
    command->add_option("--method", line->method, mkinstall::method_help())
        ->check(method_check())
        ->default_str(line->method)
        ->type_name(mkinstall::method_words("|", "|"));
    command->add_option("--date", line->date,
                        "One date and time for every file (default: each file's modification time,\n"
                        "in UTC and at most SOURCE_DATE_EPOCH when that is set, else local time)")
        ->check(date_check())
        ->type_name("'YYYY-MM-DD HH:MM:SS'");
    command->add_option("--manifest", build.manifest,
                        "File listing the files to install: DOS name (or path, DATA\\LEVEL1.DAT), host file,\n"
                        "[method], [date]")
        ->check(input_file_check())
        ->type_name("FILE");
    command->add_option("--jobs", build.threads,
                        "Code on N threads (default: the CPUs this process may run on);\n"
                        "the installer's bytes are the same for any N")
        ->check(jobs_check())
        ->type_name("N");
    CLI::Option *best =
        command->add_flag("--best", line->best, "Code harder (LZW, and deflate with longer searches): a little smaller, slower");
    command->add_flag("--greedy", line->greedy, "Code LZW with the plain longest match: fastest, a few percent larger")
        ->excludes(best);
    add_telling(command, line);
    command->add_option("SOURCE", build.sources,
                        "Files, and folders whose trees are installed beneath the destination (an\n"
                        "existing OUTPUT in such a tree that is an installer is left out, so that an\n"
                        "installer can be rebuilt in place); a symbolic link is refused");
}

// Checks what the options leave open, then builds.
int run_build(command_line &line) {
    mkinstall::build_options &build = line.build;
    if (build.sources.empty() && build.manifest.empty())
        return usage("nothing to install: give SOURCE files or folders, or --manifest FILE", "build");
    if (!source_date_epoch("build", &build.epoch)) return usage_error;
    mkinstall::method_named(line.method, &build.method);
    std::string why;
    build.has_date = !line.date.empty() && mkinstall::parse_stamp(line.date, &build.date, &why);
    build.effort = line.best     ? mkinstall::lzw_effort::best
                   : line.greedy ? mkinstall::lzw_effort::greedy
                                 : mkinstall::lzw_effort::normal;
    set_telling(line, stdout);
    return mkinstall::run_build(build);
}

// The installer file that list and test read, or a set's floppy images.
void add_installer(CLI::App *command, command_line *line) {
    command->add_option("FILE", line->images, "Installer file, or a disk set's floppy images, disk 1 first")
        ->required()
        ->check(input_file_check());
}

// The installer that list, test or extract reads: line.installer itself, or the one
// copied out of the set's images, which `images` holds; false with the usage error
// or the problems said (*status).
bool find_installer(command_line &line, const std::string &command, mkinstall::set_images *images, int *status) {
    if (line.images.empty()) return true;
    if (!mkinstall::is_floppy_image(line.images[0])) {
        if (line.images.size() == 1) {
            line.installer = line.images[0];
            return true;
        }
        *status = usage("unexpected argument '" + line.images[1] + "'", command);
        return false;
    }
    std::string problems = images->open(line.images);
    if (problems.empty()) {
        line.installer = images->installer();
        return true;
    }
    fputs(problems.c_str(), stderr);
    *status = 1;
    return false;
}

// How messages name a set's disks copied out of its images: by the images.
mkinstall::shown_names shown_as(const command_line &line) {
    mkinstall::shown_names shown;
    if (line.installer != (line.images.empty() ? line.installer : line.images[0])) shown.disks = line.images;
    return shown;
}

// list's file and --json.
void set_up_list(CLI::App *command, command_line *line) {
    add_installer(command, line);
    command->add_flag("--json", line->json, "As one JSON object");
}

// A big file's blocks are decoded on more processors where the process may use two
// or more: a worker for each but this thread's, which decodes the jobs no worker has
// taken rather than wait. On one, the pass that finds where each block ends only adds
// to the work.
void decode_alongside() { vexo::set_blocks_alongside(mkinstall::coding_threads(0) > 1); }

// Lists the installer's header and files.
int run_list(command_line &line) {
    decode_alongside();
    mkinstall::set_images images;
    int status;
    if (!find_installer(line, "list", &images, &status)) return status;
    return mkinstall::run_list(line.installer, line.json, shown_as(line));
}

// test's file, -v and -q.
void set_up_test(CLI::App *command, command_line *line) {
    add_installer(command, line);
    add_telling(command, line);
}

// Decodes and checks every file.
int run_test(command_line &line) {
    decode_alongside();
    mkinstall::set_images images;
    int status;
    if (!find_installer(line, "test", &images, &status)) return status;
    set_telling(line, stdout);
    // -q: the verdict on standard output is not said either, only what failed.
    if (line.quiet) {
        fflush(stdout);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) dup2(null, STDOUT_FILENO), close(null);
    }
    return mkinstall::run_test(line.installer, shown_as(line));
}

// extract's file, folder and names, --overwrite, -O, -v and -q.
void set_up_extract(CLI::App *command, command_line *line) {
    command->add_option("FILE", line->installer, "Installer file, or a disk set's floppy images, disk 1 first")
        ->required()
        ->check(input_file_check());
    command->add_option("DIR", line->dir, "Directory to write into (created if missing);\nwith --to-stdout the first NAME")
        ->required();
    command->add_option("NAME", line->names, "Only these files (DOS names, in any case)");
    CLI::Option *overwrite = command->add_flag(
        "--overwrite", line->overwrite,
        "Replace files of those names in DIR (without it they are\nleft alone, and the run fails)");
    command->add_flag("-O,--to-stdout", line->to_stdout,
                      "Write the NAMEd files' bytes to standard output, one after\nanother, instead of into DIR")
        ->excludes(overwrite);
    add_telling(command, line);
}

// Writes the files into the folder, or their bytes to standard output.
int run_extract(command_line &line) {
    decode_alongside();
    // A set's images come first: the words behind the first that are images too are
    // no DIR or NAME.
    if (mkinstall::is_floppy_image(line.installer)) {
        line.images = {line.installer};
        while (!line.dir.empty() && mkinstall::is_floppy_image(line.dir)) {
            line.images.push_back(line.dir);
            line.dir = line.names.empty() ? "" : line.names[0];
            if (!line.names.empty()) line.names.erase(line.names.begin());
        }
        if (line.dir.empty())
            return usage(line.to_stdout ? "--to-stdout needs the NAME of a file to write" : "DIR is required", "extract");
    }
    mkinstall::set_images images;
    int status;
    if (!find_installer(line, "extract", &images, &status)) return status;
    if (line.to_stdout) {
        line.names.insert(line.names.begin(), line.dir);  // no DIR: the first word was a NAME
        line.dir.clear();
    }
    // With the files' bytes on standard output, the list of them goes to stderr, as tar's.
    set_telling(line, line.to_stdout ? stderr : stdout);
    mkinstall::list_only(line.names);
    return mkinstall::run_extract(line.installer, line.dir, line.names, line.overwrite, shown_as(line));
}

// stub's output.
void set_up_stub(CLI::App *command, command_line *line) {
    command->add_option("-o,--output", line->stub_output, "File to write")
        ->required()
        ->check(name_check())
        ->type_name("FILE");
}

// Writes the bare installer built into this mkinstall, as build writes.
int run_stub(command_line &line) {
    const unsigned char *data;
    size_t size;
    if (!embedded_stub(&data, &size)) {
        std::fprintf(stderr, "mkinstall: this mkinstall was built without the DOS installer\n");
        return 1;
    }
    return mkinstall::write_output(line.stub_output, std::vector<uint8_t>(data, data + size));
}

// --size of image and split.
void add_size(CLI::App *command, command_line *line) {
    command->add_option("--size", line->image.size_kb, "The floppy's size in KB: " + mkinstall::floppy_size_words())
        ->check(CLI::Validator([](std::string &w) { int kb; return mkinstall::floppy_size_problem(w, &kb); }, ""))
        ->capture_default_str()
        ->type_name("KB");
}

// --name, the installer and the other files of image and split.
void add_disk_files(CLI::App *command, command_line *line) {
    mkinstall::image_options &image = line->image;
    command->add_option("--name", image.name, "The installer's DOS name on the disk (default: its own name)")
        ->transform(CLI::Validator([](std::string &name) { return mkinstall::disk_name_problem(&name); }, ""))
        ->type_name("NAME");
    command->add_option("INSTALLER", image.installer, "The installer, first on the disk")
        ->required()
        ->check(input_file_check());
    command->add_option("FILE", image.files, "Other files for the disk (a README, a licence); with a set, for disk 1")
        ->check(input_file_check());
}

// image's output, size, label, --set, name, the installer and the other files.
void set_up_image(CLI::App *command, command_line *line) {
    mkinstall::image_options &image = line->image;
    command->add_option("-o,--output", image.output,
                        "Image file to write; with --set the disks' images, numbered\n"
                        "(-o DISK.IMG writes DISK1.IMG, DISK2.IMG, ...)")
        ->required()
        ->check(name_check())
        ->type_name("FILE");
    add_size(command, line);
    command->add_option("--label", image.label, "Volume label, 1 to 11 characters (--set adds the disk's number)")
        ->capture_default_str()
        ->transform(CLI::Validator([](std::string &label) { return mkinstall::label_problem(&label); }, ""))
        ->type_name("LABEL");
    command->add_flag("--set", line->set,
                      "Cut an installer bigger than one disk into a disk set, an image for each\n"
                      "disk, as split does (one that fits one disk gives one image)");
    add_disk_files(command, line);
}

// Makes the floppy image, or the images of a set.
int run_image(command_line &line) {
    if (!source_date_epoch("image", &line.image.epoch)) return usage_error;
    if (!line.set) return mkinstall::run_image(line.image);
    mkinstall::set_telling(mkinstall::telling::normal, stdout);
    return mkinstall::run_image_set(line.image);
}

// split's folder, size, name, the installer and the other files.
void set_up_split(CLI::App *command, command_line *line) {
    command->add_option("-o,--output", line->image.output,
                        "Folder to write (new or empty): DISK1 holds the installer's\n"
                        "first part and the FILEs, DISK2, DISK3, ... a volume file each\n"
                        "(SETUP.002, SETUP.003, ...)")
        ->required()
        ->check(name_check())
        ->type_name("DIR");
    add_size(command, line);
    add_disk_files(command, line);
}

// Cuts the installer into a disk set's folders.
int run_split(command_line &line) {
    if (!source_date_epoch("split", &line.image.epoch)) return usage_error;
    mkinstall::set_telling(mkinstall::telling::normal, stdout);
    return mkinstall::run_split(line.image);
}

// A command: its name and summary, the options it takes and what runs it.
struct command {
    const char *name, *about;
    void (*set_up)(CLI::App *, command_line *);
    int (*run)(command_line &);
};

const command commands[] = {
    {"build", "Pack files into an installer", set_up_build, run_build},
    {"list", "Show an installer's header and files", set_up_list, run_list},
    {"test", "Decode every file and check the payload", set_up_test, run_test},
    {"extract", "Write an installer's files into a directory, or to standard output", set_up_extract, run_extract},
    {"stub", "Write the built-in bare installer (SETUP.EXE)", set_up_stub, run_stub},
    {"image", "Write a FAT12 floppy image holding an installer and other files", set_up_image, run_image},
    {"split", "Cut an installer bigger than a floppy into a disk set's folders", set_up_split, run_split},
};

// "(build, list, test, extract, stub, image, split)": the commands, for the usage errors.
std::string command_list() {
    std::string list;
    for (const command &c : commands) list += (list.empty() ? "(" : ", ") + std::string(c.name);
    return list + ")";
}

// The first word that is no option must be a command: a usage error otherwise
// (CLI11 would only say that a subcommand is required).
std::string unknown_command(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        for (const command &c : commands)
            if (strcmp(argv[i], c.name) == 0) return "";
        return argv[i];
    }
    return "";
}

// What `app` (mkinstall or a command) was given beyond its arguments and options, by
// the first word; "" for nothing. The "--" that ended the options is no extra (CLI11
// keeps it among them), and what follows it is never an option. With `options_only`,
// only an unknown option counts.
std::string extra(const CLI::App *app, bool options_only) {
    std::vector<std::string> extras = app->remaining();
    auto end_of_options = std::find(extras.begin(), extras.end(), "--");
    bool after = end_of_options == extras.begin();
    if (end_of_options != extras.end()) extras.erase(end_of_options);
    if (extras.empty()) return "";
    const std::string &word = extras[0];
    bool option = !after && word.size() > 1 && word[0] == '-';
    if (options_only && !option) return "";
    return (option ? "unknown option '" : "unexpected argument '") + word + "'";
}

// mkinstall's options, the commands' and their help.
void set_up(CLI::App *app, command_line *line) {
    app->formatter(std::make_shared<vexo_tools::plain_help>());  // the subcommands take it on
    app->set_help_flag("-h,--help", "Show this help and exit");
    app->set_version_flag("--version", vexo_tools::version_text("mkinstall"),
                          "Show the version, the copyright and the licence, and exit");
    app->require_subcommand(1);
    app->allow_extras();  // an unknown option before the command is said as after it
    const std::string ends_options = "-- ends the options: a file whose name starts with - may follow it.";
    for (const command &c : commands) {
        CLI::App *sub = app->add_subcommand(c.name, c.about);
        c.set_up(sub, line);
        sub->allow_extras();
        sub->footer(ends_options);
    }
    app->footer("In every command " + ends_options + "\n'mkinstall COMMAND --help' shows a command's options.");
}

// The usage error for a command line CLI11 refused. Where a command or an argument is
// missing, an unknown option anywhere is said instead: it is the likelier mistake
// (--version after a command, a mistyped option) and CLI11 would not name it.
int parse_error(const CLI::App &app, const CLI::ParseError &e, const command_line &line) {
    std::string command;
    for (const CLI::App *c : app.get_subcommands()) command = c->get_name();
    bool missing = dynamic_cast<const CLI::RequiredError *>(&e) != nullptr;
    std::string unknown = missing ? extra(&app, true) : "";
    if (!unknown.empty()) return usage(unknown, "");
    if (missing && !command.empty()) unknown = extra(app.get_subcommand(command), true);
    if (!unknown.empty()) return usage(unknown, command);
    if (command.empty()) return usage("no command given " + command_list(), "");
    // With --to-stdout there is no DIR: what is missing then is a NAME.
    if (command == "extract" && line.to_stdout && !line.installer.empty() && missing)
        return usage("--to-stdout needs the NAME of a file to write", command);
    return usage(e.what(), command);
}

}  // namespace

int main(int argc, char **argv) {
    atexit(close_stdout);
    CLI::App app{"Builds VEXO installer files (the DOS installer with the product's files behind it)\n"
                 "and lists, tests and extracts them; writes the bare installer program (stub)\n"
                 "and makes floppy disk images (image) and disk sets (split, image --set).\n"
                 "Exit status: 0 done, 1 the work failed, 2 a usage error."};
    command_line line;
    set_up(&app, &line);
    std::string unknown = unknown_command(argc, argv);
    if (!unknown.empty()) return usage("unknown command '" + unknown + "' " + command_list(), "");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) {  // --help or --version
        std::ostringstream text;
        int status = app.exit(e, text);
        return vexo_tools::shown("mkinstall", status, text.str());
    } catch (const CLI::ParseError &e) {
        return parse_error(app, e, line);
    }
    std::string what = extra(&app, false);
    if (!what.empty()) return usage(what, "");
    for (const command &c : commands) {
        const CLI::App *sub = app.get_subcommand(c.name);
        if (!*sub) continue;
        what = extra(sub, false);
        return what.empty() ? c.run(line) : usage(what, c.name);
    }
    return usage("no command given " + command_list(), "");
}

// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// mkinstall: builds VEXO installer files, lists, tests and extracts them, writes the
// bare installer program and makes floppy images.
// Exit status: 0 done, 1 the work failed (with every reason on stderr), 2 a usage error.
#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "about.h"
#include "build.h"
#include "embedded_stub.h"
#include "image.h"
#include "inspect.h"
#include "manifest.h"
#include "payload/host/alongside.h"
#include "plain_help.h"

namespace {

const int usage_error = 2;
const char *const commands[] = {"build", "list", "test", "extract", "stub", "image"};

// "(build, list, test, extract, stub, image)": the commands, for the usage errors.
std::string command_list() {
    std::string list;
    for (const char *c : commands) list += (list.empty() ? "(" : ", ") + std::string(c);
    return list + ")";
}

// Writes the bare installer built into this mkinstall to `path`, as build writes.
int run_stub(const std::string &path) {
    const unsigned char *data;
    size_t size;
    if (!embedded_stub(&data, &size)) {
        std::fprintf(stderr, "mkinstall: this mkinstall was built without the DOS installer\n");
        return 1;
    }
    return mkinstall::write_output(path, std::vector<uint8_t>(data, data + size));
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

// Says what was wrong with the command line and where help is; the usage status.
int usage(const std::string &what, const std::string &command) {
    std::fprintf(stderr, "mkinstall: %s\nRun 'mkinstall %s--help' for usage.\n", what.c_str(),
                 command.empty() ? "" : (command + " ").c_str());
    return usage_error;
}

// The first word that is no option must be a command: a usage error otherwise
// (CLI11 would only say that a subcommand is required).
std::string unknown_command(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        for (const char *command : commands)
            if (strcmp(argv[i], command) == 0) return "";
        return argv[i];
    }
    return "";
}

// Refuses what a command was given beyond its arguments and options, by the first word.
// The "--" that ended the options is no extra (CLI11 keeps it among them), and what
// follows it is never an option.
bool check_extras(const CLI::App *command, std::string *what) {
    std::vector<std::string> extras = command->remaining();
    auto end_of_options = std::find(extras.begin(), extras.end(), "--");
    bool after = end_of_options == extras.begin();
    if (end_of_options != extras.end()) extras.erase(end_of_options);
    if (extras.empty()) return true;
    const std::string &word = extras[0];
    bool option = !after && word.size() > 1 && word[0] == '-';
    *what = (option ? "unknown option '" : "unexpected argument '") + word + "'";
    return false;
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

// SOURCE_DATE_EPOCH, when set: seconds since 1970 in UTC; false when it is malformed.
bool source_date_epoch(int64_t *epoch) {
    const char *text = getenv("SOURCE_DATE_EPOCH");
    *epoch = -1;
    if (!text || !*text) return true;
    char *end;
    errno = 0;
    long long value = strtoll(text, &end, 10);
    if (*end || errno || value < 0 || text[0] < '0' || text[0] > '9') return false;
    *epoch = value;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    atexit(close_stdout);
    CLI::App app{"Builds VEXO installer files (the DOS installer with the product's files behind it)\n"
                 "and lists, tests and extracts them; writes the bare installer program (stub)\n"
                 "and makes floppy disk images (image).\n"
                 "Exit status: 0 done, 1 the work failed, 2 a usage error."};
    app.formatter(std::make_shared<vexo_tools::plain_help>());  // the subcommands take it on
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("--version", vexo_tools::version_text("mkinstall"),
                         "Show the version, the copyright and the licence, and exit");
    app.require_subcommand(1);

    mkinstall::build_options build;
    std::string method = mkinstall::method_word(mkinstall::coding::automatic), date;
    CLI::App *build_cmd = app.add_subcommand("build", "Pack files into an installer");
    build_cmd->add_option("-o,--output", build.output, "Installer file to write")
        ->required()
        ->check(name_check())
        ->type_name("FILE");
    build_cmd->add_option("--default-dir", build.default_dir, "Destination offered to the user")
        ->capture_default_str()
        ->type_name("DIR");
    build_cmd->add_option("--space", build.space_kb, "Free space in KB the product needs (default: the files' total)")
        ->transform(decimal_check())
        ->check(CLI::Range((int64_t)0, mkinstall::largest_size).description(""))
        ->type_name("KB");
    build_cmd->add_option("--stub", build.stub, "The bare installer program (an MZ executable)")->type_name("FILE");
    build_cmd->add_option("--method", method, mkinstall::method_help())
        ->check(method_check())
        ->default_str(method)
        ->type_name(mkinstall::method_words("|", "|"));
    build_cmd->add_option("--date", date,
                          "One date and time for every file (default: each file's modification time,\n"
                          "in UTC and at most SOURCE_DATE_EPOCH when that is set, else local time)")
        ->check(date_check())
        ->type_name("'YYYY-MM-DD HH:MM:SS'");
    build_cmd->add_option("--manifest", build.manifest,
                          "File listing the files to install: DOS name, host file, [method], [date]")
        ->type_name("FILE");
    build_cmd->add_option("--jobs", build.threads,
                          "Code on N threads (default: the CPUs this process may run on);\n"
                          "the installer's bytes are the same for any N")
        ->check(jobs_check())
        ->type_name("N");
    bool best = false, greedy = false;
    CLI::Option *best_flag =
        build_cmd->add_flag("--best", best, "Code LZW harder: a little smaller, several times slower");
    build_cmd->add_flag("--greedy", greedy, "Code LZW with the plain longest match: fastest, a few percent larger")
        ->excludes(best_flag);
    build_cmd->add_option("SOURCE", build.sources,
                          "Files, and directories of files, to install (an existing OUTPUT in such a\n"
                          "directory is left out, so that an installer can be rebuilt in place)");

    std::string installer, dir;
    bool json = false;
    std::vector<std::string> names;
    CLI::App *list_cmd = app.add_subcommand("list", "Show an installer's header and files");
    list_cmd->add_option("FILE", installer, "Installer file")->required();
    list_cmd->add_flag("--json", json, "As one JSON object");
    CLI::App *test_cmd = app.add_subcommand("test", "Decode every file and check the payload");
    test_cmd->add_option("FILE", installer, "Installer file")->required();
    CLI::App *extract_cmd =
        app.add_subcommand("extract", "Write an installer's files into a directory, or to standard output");
    extract_cmd->add_option("FILE", installer, "Installer file")->required();
    extract_cmd->add_option("DIR", dir, "Directory to write into (created if missing);\nwith --to-stdout the first NAME")
        ->required();
    extract_cmd->add_option("NAME", names, "Only these files (DOS names, in any case)");
    bool to_stdout = false, overwrite = false;
    CLI::Option *overwrite_flag = extract_cmd->add_flag(
        "--overwrite", overwrite, "Replace files of those names in DIR (without it they are\nleft alone, and the run fails)");
    extract_cmd->add_flag("-O,--to-stdout", to_stdout,
                          "Write the NAMEd files' bytes to standard output, one after\nanother, instead of into DIR")
        ->excludes(overwrite_flag);

    std::string stub_output;
    CLI::App *stub_cmd = app.add_subcommand("stub", "Write the built-in bare installer (SETUP.EXE)");
    stub_cmd->add_option("-o,--output", stub_output, "File to write")->required()->check(name_check())->type_name("FILE");
    mkinstall::image_options image;
    CLI::App *image_cmd = app.add_subcommand("image", "Write a FAT12 floppy image holding an installer and other files");
    image_cmd->add_option("-o,--output", image.output, "Image file to write")
        ->required()
        ->check(name_check())
        ->type_name("FILE");
    image_cmd->add_option("--size", image.size_kb, "The floppy's size in KB: " + mkinstall::floppy_size_words())
        ->check(CLI::Validator([](std::string &w) { int kb; return mkinstall::floppy_size_problem(w, &kb); }, ""))
        ->capture_default_str()
        ->type_name("KB");
    image_cmd->add_option("--label", image.label, "Volume label, 1 to 11 characters")
        ->capture_default_str()
        ->type_name("LABEL");
    image_cmd->add_option("INSTALLER", image.installer, "The installer, first on the disk")->required();
    image_cmd->add_option("FILE", image.files, "Other files for the disk (a README, a licence)");
    const std::string ends_options = "-- ends the options: a file whose name starts with - may follow it.";
    for (CLI::App *command : app.get_subcommands({})) {
        command->allow_extras();
        command->footer(ends_options);
    }
    app.footer("In every command " + ends_options + "\n'mkinstall COMMAND --help' shows a command's options.");

    std::string unknown = unknown_command(argc, argv);
    if (!unknown.empty()) return usage("unknown command '" + unknown + "' " + command_list(), "");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::string command;
        for (CLI::App *c : app.get_subcommands()) command = c->get_name();
        if (command.empty()) return usage("no command given " + command_list(), "");
        // With --to-stdout there is no DIR: what is missing then is a NAME.
        if (command == "extract" && to_stdout && !installer.empty() && dynamic_cast<const CLI::RequiredError *>(&e))
            return usage("--to-stdout needs the NAME of a file to write", command);
        return usage(e.what(), command);
    }
    CLI::App *command = app.get_subcommands().front();
    std::string what;
    if (!check_extras(command, &what)) return usage(what, command->get_name());

    if (*build_cmd) {
        if (build.sources.empty() && build.manifest.empty())
            return usage("nothing to install: give SOURCE files or folders, or --manifest FILE", "build");
        if (!source_date_epoch(&build.epoch))
            return usage(std::string("SOURCE_DATE_EPOCH '") + getenv("SOURCE_DATE_EPOCH") +
                             "' is not a whole number of seconds since 1970",
                         "build");
        mkinstall::method_named(method, &build.method);
        std::string why;
        build.has_date = !date.empty() && mkinstall::parse_stamp(date, &build.date, &why);
        build.effort = best ? mkinstall::lzw_effort::best
                       : greedy ? mkinstall::lzw_effort::greedy
                                : mkinstall::lzw_effort::normal;
        return mkinstall::run_build(build);
    }
    if (*stub_cmd) return run_stub(stub_output);
    if (*image_cmd) {
        if (!source_date_epoch(&image.epoch))
            return usage(std::string("SOURCE_DATE_EPOCH '") + getenv("SOURCE_DATE_EPOCH") +
                             "' is not a whole number of seconds since 1970",
                         "image");
        return mkinstall::run_image(image);
    }
    vexo::set_blocks_alongside(true);  // list, test and extract decode a big file's blocks on more processors
    if (*list_cmd) return mkinstall::run_list(installer, json);
    if (*test_cmd) return mkinstall::run_test(installer);
    if (to_stdout) {
        names.insert(names.begin(), dir);  // no DIR: the first word was a NAME
        dir.clear();
    }
    return mkinstall::run_extract(installer, dir, names, overwrite);
}

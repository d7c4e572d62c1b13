// mkinstall: builds VEXO installer files, and lists, tests and extracts them.
#include <stdint.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <map>

#include "build.h"
#include "embedded_stub.h"
#include "inspect.h"

// Writes the bare installer built into this mkinstall to `path`.
static int run_stub(const std::string &path) {
    const unsigned char *data;
    size_t size;
    if (!embedded_stub(&data, &size)) {
        std::fprintf(stderr, "mkinstall: this mkinstall was built without the DOS installer\n");
        return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), (std::streamsize)size);
    out.close();
    if (!out) {
        std::fprintf(stderr, "mkinstall: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

// "{auto,lzw,store}": the names --method takes, for --help.
static std::string method_names(const std::map<std::string, mkinstall::coding> &methods) {
    std::string names;
    for (const auto &m : methods) names += (names.empty() ? "{" : ",") + m.first;
    return names + "}";
}

int main(int argc, char **argv) {
    CLI::App app{"Builds VEXO installer files (the DOS installer with the product's files behind it)\n"
                 "and lists, tests and extracts them."};
    app.set_version_flag("--version", "mkinstall 1.0");
    app.require_subcommand(1);

    mkinstall::build_options build;
    CLI::App *build_cmd = app.add_subcommand("build", "Pack files into an installer");
    build_cmd->add_option("-o,--output", build.output, "Installer file to write")->required();
    build_cmd->add_option("--default-dir", build.default_dir, "Destination offered to the user")
        ->capture_default_str();
    build_cmd->add_option("--space", build.space_kb, "Required space in KB (default: the files' total)")
        ->check(CLI::Range((int64_t)0, (int64_t)INT32_MAX));
    build_cmd->add_option("--stub", build.stub, "The bare installer program (an MZ executable)")
        ->check(CLI::ExistingFile);
    const std::map<std::string, mkinstall::coding> methods = {
        {"auto", mkinstall::coding::automatic}, {"lzw", mkinstall::coding::lzw}, {"store", mkinstall::coding::store}};
    build_cmd->add_option("--method", build.method, "auto: LZW where it is smaller; lzw; store")
        ->transform(CLI::CheckedTransformer(methods).description(method_names(methods)))
        ->type_name("TEXT")
        ->default_str("auto");
    build_cmd->add_option("SOURCE", build.sources,
                          "Files, and directories of files, to install (an existing OUTPUT in such a\n"
                          "directory is left out, so that an installer can be rebuilt in place)")
        ->required();

    std::string installer, dir;
    CLI::App *list_cmd = app.add_subcommand("list", "Show an installer's header and files");
    list_cmd->add_option("FILE", installer, "Installer file")->required();
    CLI::App *test_cmd = app.add_subcommand("test", "Decode every file and check the payload");
    test_cmd->add_option("FILE", installer, "Installer file")->required();
    CLI::App *extract_cmd = app.add_subcommand("extract", "Write an installer's files into a directory");
    extract_cmd->add_option("FILE", installer, "Installer file")->required();
    extract_cmd->add_option("DIR", dir, "Directory to write into (created if missing)")->required();

    std::string stub_output;
    CLI::App *stub_cmd = app.add_subcommand("stub", "Write the built-in bare installer (SETUP.EXE)");
    stub_cmd->add_option("-o,--output", stub_output, "File to write")->required();

    CLI11_PARSE(app, argc, argv);

    if (*build_cmd) return mkinstall::run_build(build);
    if (*stub_cmd) return run_stub(stub_output);
    if (*list_cmd) return mkinstall::run_list(installer);
    if (*test_cmd) return mkinstall::run_test(installer);
    return mkinstall::run_extract(installer, dir);
}

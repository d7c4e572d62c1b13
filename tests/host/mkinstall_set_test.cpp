// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// `mkinstall split` and `image --set`: a product of a few dozen files, one bigger
// than a disk, cut into disk sets whose disks are full but the last, whose parts put
// back together are the installer's payload, whose disk 1 carries the set in its
// trailer and locator; the same bytes twice; an installer that fits one disk left as
// it is; what is refused; and list, test and extract given a set's images.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "payload/crc32.h"
#include "payload/disk_set.h"
#include "payload/locator.h"
#include "payload/payload.h"
#include "payload/trailer.h"
#include "platform/little_endian.h"
#include "embedded_stub.h"
#include "set_write.h"
#include "trailer_write.h"
#include "support/mz_stub.h"
#include "support/test_support.h"

// The plan is linked in from mkinstall's core, whose build code asks for the stub built
// into the mkinstall program: none here.
bool embedded_stub(const unsigned char **data, size_t *size) {
    *data = nullptr;
    *size = 0;
    return false;
}

namespace {

using vexo_test::read_file;
using vexo_test::TempDir;
using vexo_test::write_file;

using vexo_test::have_mtools;
using vexo_test::mkinstall;
using vexo_test::mtool;
using vexo_test::no_mtools;

uint16_t u16(const std::string &s, size_t at) { return vexo::get_u16((const uint8_t *)s.data() + at); }
uint32_t u32(const std::string &s, size_t at) { return vexo::get_u32((const uint8_t *)s.data() + at); }
uint32_t crc(const std::string &s, size_t at, size_t n) { return vexo::crc32_add(0, (const uint8_t *)s.data() + at, (uint32_t)n); }

// What a freshly formatted floppy offers to files, by size in KB (DOS's free space).
uint64_t free_of(int kb) {
    switch (kb) {
    case 360: return 362496;
    case 720: return 730112;
    case 1200: return 1213952;
    case 1440: return 1457664;
    default: return 2931712;
    }
}

// Bytes of pseudo-random data, the same for the same seed.
std::string noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = (char)(seed >> 16);
    }
    return s;
}

// An installer built by mkinstall behind a stub that keeps the locator's place: a
// product of `files` files (about `total` bytes, stored so that its size is known),
// the last `big` bytes long, and a README for disk 1.
struct Product {
    TempDir tmp;
    std::string installer = tmp / "SETUP.EXE", readme = tmp / "README.TXT";
    Product(int files = 36, size_t total = 3000000, size_t big = 1600000, const std::string &folder = "") {
        std::string product = tmp / "product", stub = tmp / "stub.exe";
        ::mkdir(product.c_str(), 0755);
        write_file(stub, vexo_test::mz_stub(0, 100, 64));
        size_t each = (total - big) / (files - 1);
        for (int i = 0; i < files - 1; ++i)
            write_file(product + "/F" + std::to_string(i) + ".DAT", noise(each + (size_t)i * 37, (uint32_t)i + 1));
        write_file(product + "/BIG.DAT", noise(big, 99));
        if (!folder.empty()) {
            ::mkdir((product + "/" + folder).c_str(), 0755);
            write_file(product + "/" + folder + "/IN.DAT", noise(5000, 7));
        }
        write_file(readme, "Read me first.\r\n");
        vexo_test::Run b = mkinstall({"build", "-q", "-o", installer, "--stub", stub, "--method", "store", product});
        EXPECT_EQ(b.status, 0) << b.err;
    }
};

// An installer's parts, found by its locator and trailer (`payload_start` by the
// installer in one file, whose trailer follows the payload).
struct Parts {
    std::string file;
    uint32_t payload_start, trailer_start;
    explicit Parts(const std::string &bytes, uint32_t start = 0) : file(bytes), payload_start(start) {
        trailer_start = u32(file, vexo::locator_at + vexo::locator_trailer);
        if (!start) payload_start = trailer_start - u32(file, trailer_start + vexo::trailer_head_payload_length);
    }
    std::string trailer() const { return file.substr(trailer_start); }
};

// The files of a split's disk `k` folder.
std::string disk_folder(const std::string &out, size_t k) { return out + "/DISK" + std::to_string(k); }

// Checks disk 1's file and the volume files of a set made from `input` (its bytes),
// each disk's folder in `out`, filled for floppies of `kb` with the README on disk 1.
void check_set(const std::string &input, const std::string &out, size_t disks, int kb) {
    const uint64_t free_bytes = free_of(kb), cluster = kb == 720 || kb == 360 || kb == 2880 ? 1024 : 512;
    Parts in(input), first(read_file(disk_folder(out, 1) + "/SETUP.EXE"), in.payload_start);
    const std::string &d1 = first.file;
    ASSERT_EQ(read_file(disk_folder(out, 1) + "/README.TXT"), "Read me first.\r\n");
    // Disk 1 full: its file and the README's cluster.
    EXPECT_EQ(d1.size() + cluster, free_bytes);
    // The locator: disk 1's own length and trailer, the program's CRC-32 as before.
    EXPECT_EQ(u32(d1, vexo::locator_at + vexo::locator_length), d1.size());
    EXPECT_EQ(u32(d1, vexo::locator_at + vexo::locator_program_crc), u32(input, vexo::locator_at + vexo::locator_program_crc));
    EXPECT_EQ(u32(d1, vexo::locator_at + vexo::locator_crc), crc(d1, vexo::locator_at, vexo::locator_crc));
    EXPECT_EQ(d1.substr(0, vexo::locator_at), input.substr(0, vexo::locator_at));
    // The header marked as of the extended format, the rest of its part as it was.
    EXPECT_EQ(u16(d1, in.payload_start + vexo::install_header_magic_2), vexo::payload_magic_2_folders);
    // The trailer: version 3, version 2's head and entries, the set section, check, footer.
    const std::string t1 = first.trailer(), t2 = in.trailer();
    const uint32_t count = u32(t2, vexo::trailer_head_count);
    const size_t entries = (size_t)count * vexo::trailer_v2_entry_size, set_at = vexo::trailer_head_size + entries;
    ASSERT_EQ(t1.size(), t2.size() + vexo::set_section_size((uint32_t)disks));
    EXPECT_EQ(u16(t1, vexo::trailer_head_version), vexo::trailer_version_set);
    EXPECT_EQ(t1.substr(vexo::trailer_head_count, 8), t2.substr(vexo::trailer_head_count, 8));
    EXPECT_EQ(u32(t1, vexo::trailer_head_header_crc), crc(d1, in.payload_start, vexo::install_header_size));
    EXPECT_EQ(u32(t1, vexo::trailer_head_end_crc), u32(t2, vexo::trailer_head_end_crc));
    EXPECT_EQ(t1.substr(vexo::trailer_head_size, entries), t2.substr(vexo::trailer_head_size, entries));
    EXPECT_EQ(u16(t1, set_at + vexo::set_section_count), disks);
    const size_t check_at = t1.size() - vexo::trailer_footer_size - vexo::trailer_check_size;
    EXPECT_EQ(u32(t1, check_at), crc(t1, 0, check_at));
    EXPECT_EQ(u32(t1, t1.size() - vexo::trailer_footer_size), t1.size());
    EXPECT_EQ(t1.substr(t1.size() - 8), "VEXO-CRC");
    // The identity: the whole installer's CRC-32, then that of the part ends.
    const std::string identity = t1.substr(set_at + vexo::set_section_identity, vexo::set_identity_size);
    EXPECT_EQ(u32(identity, 0), crc(input, 0, input.size()));
    EXPECT_EQ(u32(identity, 4), crc(t1, set_at + vexo::set_section_part_ends, 4 * disks));
    // The parts put back together are the payload, each volume as its header says.
    const uint32_t payload_length = u32(t2, vexo::trailer_head_payload_length);
    std::string payload = d1.substr(in.payload_start, first.trailer_start - in.payload_start);
    payload.replace(vexo::install_header_magic_2, 2, input.substr(in.payload_start + vexo::install_header_magic_2, 2));
    EXPECT_EQ(u32(t1, set_at + vexo::set_section_part_ends), payload.size());
    for (size_t k = 2; k <= disks; ++k) {
        SCOPED_TRACE("disk " + std::to_string(k));
        char name[16];
        snprintf(name, sizeof name, "SETUP.%03zu", k);
        ASSERT_EQ(vexo_test::listing(disk_folder(out, k)), std::set<std::string>{name});
        const std::string v = read_file(disk_folder(out, k) + "/" + name);
        EXPECT_EQ(v.substr(0, 8), "VEXO-VOL");
        EXPECT_EQ(v.substr(vexo::volume_identity, vexo::set_identity_size), identity);
        EXPECT_EQ(u16(v, vexo::volume_number), k);
        EXPECT_EQ(u16(v, vexo::volume_count), disks);
        EXPECT_EQ(u32(v, vexo::volume_part_start), payload.size());
        EXPECT_EQ(u32(v, vexo::volume_part_length), v.size() - vexo::volume_header_size);
        EXPECT_EQ(u32(v, vexo::volume_crc), crc(v, 0, vexo::volume_crc));
        payload += v.substr(vexo::volume_header_size);
        EXPECT_EQ(u32(t1, set_at + vexo::set_section_part_ends + 4 * (k - 1)), payload.size());
        // Full but the last, which holds something.
        if (k < disks) EXPECT_EQ(v.size(), free_bytes);
        else EXPECT_GT(v.size(), vexo::volume_header_size);
    }
    EXPECT_FALSE(vexo_test::file_exists(disk_folder(out, disks + 1)));
    EXPECT_TRUE(payload == input.substr(in.payload_start, payload_length));
}

// A 3 MB product of 36 files, one bigger than a disk, on disks of several sizes,
// with a folder in it on one of them (its header already marked).
TEST(MkinstallSet, SplitFillsEveryDiskButTheLast) {
    if (!have_mtools()) GTEST_SKIP() << no_mtools;
    const struct {
        int kb;
        size_t disks;
        const char *folder;
    } cases[] = {{720, 5, ""}, {1440, 3, ""}, {1200, 3, "DATA"}, {2880, 2, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kb);
        Product p(36, 3000000, 1600000, c.folder);
        const std::string input = read_file(p.installer), out = p.tmp / "out";
        vexo_test::Run r = mkinstall({"split", "--size", std::to_string(c.kb), "-o", out, p.installer, p.readme});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out + ": " + std::to_string(c.disks) + " disks of " + std::to_string(c.kb) + " KB (DISK1 to DISK" +
                             std::to_string(c.disks) + "): copy each folder's files onto a floppy of its own.\n");
        check_set(input, out, c.disks, c.kb);
        EXPECT_EQ(read_file(p.installer), input);
    }
}

// image --set writes split's disks as images, each full but the last, labelled with
// its number, and the same bytes again for the same inputs, in any time zone.
TEST(MkinstallSet, ImagesHoldTheDisksOfSplit) {
    if (!have_mtools()) GTEST_SKIP() << no_mtools;
    Product p;
    struct utimbuf old = {1000000000, 1000000000};
    ::utime(p.readme.c_str(), &old);
    const std::string epoch = "SOURCE_DATE_EPOCH=1100000000";
    ASSERT_EQ(mkinstall({"split", "-o", p.tmp / "out", p.installer, p.readme}).status, 0);
    vexo_test::Run r = mkinstall({"image", "--set", "-o", p.tmp / "a.img", "--label", "productdisk", p.installer, p.readme},
                                 {epoch, "TZ=Asia/Tokyo"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string a = p.tmp / "a";
    EXPECT_NE(r.out.find(a + "1.img, " + a + "2.img and " + a + "3.img: a set of 3 disks of 1440 KB.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("imgmount a " + a + "1.img " + a + "2.img " + a + "3.img -t floppy\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DOSBox 0.74"), std::string::npos) << r.out;
    EXPECT_FALSE(vexo_test::file_exists(p.tmp / "a4.img"));
    const char *labels[] = {"PRODUCTDIS1", "PRODUCTDIS2", "PRODUCTDIS3"};
    const char *names[] = {"SETUP.EXE", "SETUP.002", "SETUP.003"};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const std::string image = a + std::to_string(k) + ".img";
        vexo_test::Run dir = mtool("mdir", image, "::");
        EXPECT_NE(dir.out.find(std::string("Volume in drive : is ") + labels[k - 1]), std::string::npos) << dir.out;
        EXPECT_EQ(dir.out.find(" 0 bytes free") != std::string::npos, k < 3) << dir.out;
        EXPECT_TRUE(mtool("mtype", image, std::string("::") + names[k - 1]).out ==
                    read_file(disk_folder(p.tmp / "out", k) + "/" + names[k - 1]));
    }
    EXPECT_EQ(mtool("mtype", a + "1.img", "::README.TXT").out, "Read me first.\r\n");
    // Again in another time zone, from a split of the same inputs.
    ASSERT_EQ(mkinstall({"image", "--set", "-o", p.tmp / "b.img", "--label", "productdisk", p.installer, p.readme},
                        {epoch, "TZ=America/New_York"})
                  .status,
              0);
    ASSERT_EQ(mkinstall({"split", "-o", p.tmp / "again", p.installer, p.readme}).status, 0);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(read_file(a + std::to_string(k) + ".img") == read_file(p.tmp / ("b" + std::to_string(k) + ".img")));
        EXPECT_TRUE(read_file(disk_folder(p.tmp / "out", k) + "/" + names[k - 1]) ==
                    read_file(disk_folder(p.tmp / "again", k) + "/" + names[k - 1]));
    }
}

// An installer that fits one disk is that disk as it is: no set, no volume.
TEST(MkinstallSet, OneDiskLeavesTheInstallerAsItIs) {
    if (!have_mtools()) GTEST_SKIP() << no_mtools;
    Product p(4, 400000, 100000);
    const std::string input = read_file(p.installer);
    vexo_test::Run r = mkinstall({"split", "-o", p.tmp / "out", p.installer, p.readme});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, p.tmp / "out" + ": 1 disk of 1440 KB (DISK1): copy each folder's files onto a floppy of its own.\n");
    EXPECT_EQ(vexo_test::listing(p.tmp / "out"), (std::set<std::string>{"DISK1", "DISK1/README.TXT", "DISK1/SETUP.EXE"}));
    EXPECT_TRUE(read_file(p.tmp / "out/DISK1/SETUP.EXE") == input);
    r = mkinstall({"image", "--set", "-o", p.tmp / "one.img", p.installer});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("the installer fits one 1440 KB disk"), std::string::npos) << r.out;
    EXPECT_TRUE(mtool("mtype", p.tmp / "one1.img", "::SETUP.EXE").out == input);
    EXPECT_FALSE(vexo_test::file_exists(p.tmp / "one2.img"));
}

// What cannot be cut is refused with why, and nothing is written.
TEST(MkinstallSet, RefusesWhatIsNoInstallerToCut) {
    if (!have_mtools()) GTEST_SKIP() << no_mtools;
    Product p;
    const std::string input = read_file(p.installer);
    ASSERT_EQ(mkinstall({"split", "-o", p.tmp / "set", p.installer}).status, 0);
    // An installer whose trailer is damaged; one behind a stub that keeps no room for a
    // locator, and the same without its trailer, as older builders wrote it.
    std::string damaged = input;
    damaged[damaged.size() - 20] ^= 1;
    write_file(p.tmp / "DAMAGED.EXE", damaged);
    write_file(p.tmp / "stub32.exe", vexo_test::mz_stub(0, 100));
    ASSERT_EQ(mkinstall({"build", "-q", "-o", p.tmp / "NOLOC.EXE", "--stub", p.tmp / "stub32.exe", p.readme}).status, 0);
    const std::string no_locator = read_file(p.tmp / "NOLOC.EXE");
    write_file(p.tmp / "NOTRAIL.EXE", no_locator.substr(0, no_locator.size() - u32(no_locator, no_locator.size() - 12)));
    ::mkdir((p.tmp / "full").c_str(), 0755);
    write_file(p.tmp / "full/OLD.TXT", "an older set\r\n");
    write_file(p.tmp / "BIG.TXT", std::string(1457664, 'x'));
    write_file(p.tmp / "SETUP.002", "not a volume\r\n");
    const struct {
        const char *name;
        std::string installer, output;
        std::vector<std::string> more;
        const char *message;
    } cases[] = {
        {"not a program", p.readme, "out", {}, "README.TXT: not a DOS program (an installer starts with MZ)\n"},
        {"a program without a payload", p.tmp / "stub32.exe", "out", {}, "stub32.exe: is not an installer (it holds no installer payload)\n"},
        {"a volume file", p.tmp / "set/DISK2/SETUP.002", "out", {}, "SETUP.002: not a DOS program"},
        {"disk 1 of a set", p.tmp / "set/DISK1/SETUP.EXE", "out", {}, "SETUP.EXE: is the first disk of a disk set already; cut the installer it was made from\n"},
        {"no trailer", p.tmp / "NOTRAIL.EXE", "out", {}, "NOTRAIL.EXE: has no integrity trailer (an installer from an older mkinstall); build it again to make a disk set\n"},
        {"a damaged trailer", p.tmp / "DAMAGED.EXE", "out", {}, "DAMAGED.EXE: damaged: its integrity trailer does not match its own CRC-32"},
        {"no locator", p.tmp / "NOLOC.EXE", "out", {}, "NOLOC.EXE: has no locator"},
        {"no room on disk 1", p.installer, "out", {p.tmp / "BIG.TXT"}, "SETUP.EXE: the other files need 1,457,664 bytes on disk 1, but a floppy of this size holds 1,457,664: there is no room for the installer\n"},
        {"a file named as a volume", p.installer, "out", {p.tmp / "SETUP.002"}, "SETUP.002: has the name of disk 2's volume file; give it another\n"},
        {"a folder that holds files", p.installer, "full", {}, "full: is not empty; split writes a new or empty folder"},
        {"a file for the folder", p.installer, "README.TXT", {}, "README.TXT: is not a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"split", "-o", p.tmp / c.output, c.installer};
        args.insert(args.end(), c.more.begin(), c.more.end());
        vexo_test::Run r = mkinstall(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(vexo_test::file_exists(p.tmp / "out"));
        // image --set says the same of the installer, and writes no image.
        if (c.output != "out") continue;
        args = {"image", "--set", "-o", p.tmp / "x.img", c.installer};
        args.insert(args.end(), c.more.begin(), c.more.end());
        r = mkinstall(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(vexo_test::file_exists(p.tmp / "x1.img"));
    }
    EXPECT_EQ(vexo_test::listing(p.tmp / "full"), std::set<std::string>{"OLD.TXT"});
    EXPECT_EQ(read_file(p.installer), input);
}

// The plan at its edges: a payload that fills its disks to the byte, a byte more (a
// disk of one byte's part), a trailer that grows the count, and too many disks.
TEST(MkinstallSet, PlanFillsToTheByte) {
    const uint64_t free_bytes = 1457664;
    const uint32_t program = 164, files = 10;
    const uint64_t later = free_bytes - vexo::volume_header_size;
    auto first = [&](uint64_t disks) { return free_bytes - program - mkinstall::trailer_size(files, disks); };
    auto sizes = [&](uint64_t payload) {
        return mkinstall::set_sizes{program + payload + mkinstall::trailer_size(files), program, (uint32_t)payload,
                                    files, 0, free_bytes, 512};
    };
    std::vector<uint32_t> ends;
    // Three disks to the byte.
    uint64_t full = first(3) + 2 * later;
    ASSERT_EQ(mkinstall::plan_set(sizes(full), &ends), "");
    EXPECT_EQ(ends, (std::vector<uint32_t>{(uint32_t)first(3), (uint32_t)(first(3) + later), (uint32_t)full}));
    // A byte more: a fourth disk, its part one byte, disk 1's four bytes less.
    ASSERT_EQ(mkinstall::plan_set(sizes(full + 1), &ends), "");
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends[0], first(4));
    EXPECT_EQ(ends[3] - ends[2], full + 1 - first(4) - 2 * later);
    // Two disks to the byte with the trailer of two; with the four bytes of a third
    // disk's end on disk 1, a third disk.
    uint64_t two = first(2) + later;
    ASSERT_EQ(mkinstall::plan_set(sizes(two), &ends), "");
    EXPECT_EQ(ends.size(), 2u);
    ASSERT_EQ(mkinstall::plan_set(sizes(two + 1), &ends), "");
    EXPECT_EQ(ends.size(), 3u);
    // One disk: the installer as it is, no set.
    ASSERT_EQ(mkinstall::plan_set(sizes(free_bytes - program - mkinstall::trailer_size(files)), &ends), "");
    EXPECT_TRUE(ends.empty());
    // 99 disks at most.
    uint64_t most = first(99) + 98 * later;
    ASSERT_EQ(mkinstall::plan_set(sizes(most), &ends), "");
    EXPECT_EQ(ends.size(), 99u);
    EXPECT_EQ(mkinstall::plan_set(sizes(most + 1), &ends),
              "needs 100 disks of this size, and a set has at most 99: use bigger disks");
}

TEST(MkinstallSet, ImageNamesAndLabels) {
    EXPECT_EQ(mkinstall::set_image_name("out/disk.img", 2), "out/disk2.img");
    EXPECT_EQ(mkinstall::set_image_name("out.d/disk", 12), "out.d/disk12");
    EXPECT_EQ(mkinstall::set_image_name(".img", 1), ".img1");
    EXPECT_EQ(mkinstall::set_label("VEXO", 2), "VEXO2");
    EXPECT_EQ(mkinstall::set_label("PRODUCTDISK", 12), "PRODUCTDI12");
}

// list, test and extract given a set's images read the installer copied out of the
// first, with the others' files beside it; an image that holds no installer or no
// volume is named, and the copies are removed.
TEST(MkinstallSet, ListTestAndExtractTakeImages) {
    if (!have_mtools()) GTEST_SKIP() << no_mtools;
    Product small(4, 400000, 100000), big;
    const std::string temp = small.tmp / "temp";
    ::mkdir(temp.c_str(), 0755);
    const std::string tmpdir = "TMPDIR=" + temp;
    ASSERT_EQ(mkinstall({"image", "--set", "-o", small.tmp / "s.img", small.installer, small.readme}).status, 0);
    ASSERT_EQ(mkinstall({"image", "--set", "-o", big.tmp / "b.img", big.installer}).status, 0);
    ASSERT_EQ(vexo_test::run({"/usr/bin/env", "MTOOLSRC=/dev/null", "mformat", "-C", "-i", small.tmp / "empty.img", "-f",
                              "1440", "::"})
                  .status,
              0);
    vexo_test::Run r = mkinstall({"test", small.tmp / "s1.img"}, {tmpdir});
    EXPECT_EQ(r.status, 0) << r.err;
    // Named by the image it came from, not the folder it was copied out into.
    EXPECT_NE(r.out.find("/s1.img: 4 files ok, each checked against its CRC-32\n"), std::string::npos) << r.out;
    r = mkinstall({"list", "--json", small.tmp / "s1.img"}, {tmpdir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"file_count\": 4"), std::string::npos) << r.out;
    r = mkinstall({"extract", "-q", small.tmp / "s1.img", small.tmp / "x", "BIG.DAT"}, {tmpdir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(small.tmp / "x/BIG.DAT") == noise(100000, 99));
    const struct {
        const char *name;
        std::vector<std::string> images;
        const char *message;
    } cases[] = {
        {"disk 2 first", {big.tmp / "b2.img", big.tmp / "b1.img"}, "b2.img: holds no installer (give the set's first disk first)\n"},
        {"an empty disk", {big.tmp / "b1.img", small.tmp / "empty.img"}, "empty.img: holds no volume file of a disk set (SETUP.002, ...)\n"},
        {"another installer's disk", {big.tmp / "b1.img", small.tmp / "s1.img"}, "s1.img: holds no volume file of a disk set"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *command : {"list", "test"}) {
            std::vector<std::string> args = {command};
            args.insert(args.end(), c.images.begin(), c.images.end());
            r = mkinstall(args, {tmpdir});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        std::vector<std::string> args = {"extract"};
        args.insert(args.end(), c.images.begin(), c.images.end());
        args.push_back(small.tmp / "y");
        r = mkinstall(args, {tmpdir});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(vexo_test::file_exists(small.tmp / "y"));
    }
    // An installer and another file are no set.
    r = mkinstall({"test", small.installer, small.readme});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unexpected argument '" + small.readme + "'"), std::string::npos) << r.err;
    EXPECT_TRUE(vexo_test::listing(temp).empty());
}

}  // namespace

// crc32_slices on DOS: 21 instructions a block of 8 bytes, which is what a slow
// machine (and DOSBox, which charges about a cycle an instruction) pays for the check;
// gcc makes some 34. The 386's 32-bit registers and scaled addressing in real mode:
// the tables lie in the data segment, so every address is an offset below 64 KB.
// The first word is loaded and combined with the register; the second word's bytes
// are taken straight from memory, which spares its load and its shift.
#ifndef VEXO_PLATFORM_DOS_CRC32_SLICES_INLINE_H
#define VEXO_PLATFORM_DOS_CRC32_SLICES_INLINE_H

namespace vexo {

// Table k starts k KB into the tables (the displacements below).
static_assert(crc32_slice == 8 && sizeof(uint32_t[256]) == 1024, "the loop is written for 8 tables of 1 KB");

inline uint32_t crc32_slices(uint32_t c, const uint8_t *data, uint32_t blocks,
                             const uint32_t (*table)[256]) {
    uint32_t word, index;
    __asm__(
        "jecxz 2f\n"
        "1:\n\t"
        "lodsl (%[data]), %[word]\n\t"
        "xorl %[c], %[word]\n\t"
        "movzbl %b[word], %[index]\n\t"
        "movl 7168(%[table],%[index],4), %[c]\n\t"
        "movzbl %h[word], %[index]\n\t"
        "xorl 6144(%[table],%[index],4), %[c]\n\t"
        "shrl $16, %[word]\n\t"
        "movzbl %b[word], %[index]\n\t"
        "xorl 5120(%[table],%[index],4), %[c]\n\t"
        "movzbl %h[word], %[index]\n\t"
        "xorl 4096(%[table],%[index],4), %[c]\n\t"
        "movzbl (%[data]), %[index]\n\t"
        "xorl 3072(%[table],%[index],4), %[c]\n\t"
        "movzbl 1(%[data]), %[index]\n\t"
        "xorl 2048(%[table],%[index],4), %[c]\n\t"
        "movzbl 2(%[data]), %[index]\n\t"
        "xorl 1024(%[table],%[index],4), %[c]\n\t"
        "movzbl 3(%[data]), %[index]\n\t"
        "xorl (%[table],%[index],4), %[c]\n\t"
        "addl $4, %[data]\n\t"
        "loopl 1b\n"
        "2:"
        : [c] "+d"(c), [data] "+S"(data), "+c"(blocks), [word] "=&a"(word), [index] "=&b"(index)
        : [table] "D"(table), "m"(*(const uint8_t(*)[])data), "m"(*(const uint32_t(*)[crc32_slice][256])table)
        : "cc");
    return c;
}

}  // namespace vexo

#endif

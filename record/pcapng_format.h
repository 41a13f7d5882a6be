#pragma once

// Block types, option codes and link types of the pcapng file format (the IETF draft
// "PCAP Now Generic (pcapng) Capture File Format") that recordings use.

#include <cstdint>

namespace record::pcapng {

inline constexpr uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
inline constexpr uint32_t kInterfaceBlock = 0x00000001;
inline constexpr uint32_t kEnhancedPacketBlock = 0x00000006;
// A custom block that a program rewriting the file must not copy (it may depend on the
// packets around it).
inline constexpr uint32_t kCustomBlockNoCopy = 0x40000BAD;
inline constexpr uint32_t kCustomBlockCopy = 0x00000BAD;

inline constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
inline constexpr uint16_t kMajorVersion = 1;
inline constexpr uint16_t kMinorVersion = 0;

inline constexpr uint16_t kOptEnd = 0;
inline constexpr uint16_t kOptComment = 1;
inline constexpr uint16_t kShbUserApplication = 4;
inline constexpr uint16_t kIfTimestampResolution = 9;

// USB packets with the Linux usbmon header of 64 bytes (the memory-mapped interface's form).
inline constexpr uint16_t kLinkTypeUsbLinuxMmapped = 220;

// The private enterprise number of our custom blocks: the one set aside for documentation and
// examples (RFC 5612), as the project has no number of its own. The payload starts with
// kCustomMagic, so that blocks of anyone else using the same number are told apart.
inline constexpr uint32_t kCustomPen = 32473;
inline constexpr uint32_t kCustomMagic = 0x58544143;  // "CATX"

// Every block: type, total length, body, total length again.
inline constexpr uint32_t kBlockOverhead = 12;

}  // namespace record::pcapng

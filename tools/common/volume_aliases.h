// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A disk set's volume files for an installer that the installer's reader opens by an
// alias: each volume's name beside the alias leads to the volume file beside the host
// file, so that the reader finds a set's volumes as it finds them on DOS.
#ifndef VEXO_TOOLS_VOLUME_ALIASES_H
#define VEXO_TOOLS_VOLUME_ALIASES_H

#include <string>

#include "payload/disk_set.h"
#include "platform/host/host.h"

namespace vexo_tools {

// Aliases every volume name of `alias` (up to the largest set) to the one of `host_file`.
inline void alias_volumes(const std::string &alias, const std::string &host_file) {
    std::string dos(alias.size() + 5, '\0'), host(host_file.size() + 5, '\0');
    for (uint16_t disk = 2; disk <= vexo::disk_set_max; ++disk) {
        if (!vexo::volume_file_name(alias.c_str(), disk, &dos[0], (uint16_t)dos.size()) ||
            !vexo::volume_file_name(host_file.c_str(), disk, &host[0], (uint16_t)host.size()))
            return;
        vexo::host::alias_file(dos.c_str(), host.c_str());
    }
}

}  // namespace vexo_tools

#endif

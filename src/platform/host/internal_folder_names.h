// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The folder index's seams for the drive map (folder_names.cpp), and the one way the
// host back end puts a name in DOS's capitals.
#ifndef VEXO_PLATFORM_HOST_INTERNAL_FOLDER_NAMES_H
#define VEXO_PLATFORM_HOST_INTERNAL_FOLDER_NAMES_H

#include <string>

#include "platform/dos.h"
#include "platform/host/internal_drive_map.h"

namespace vexo {
namespace host {

// `s` in DOS's capitals: toupper (platform/dos.h) on each character.
inline std::string capitals(std::string s) {
    for (char &c : s) c = (char)toupper((uint8_t)c);
    return s;
}

// The name in folder `relative` of `drive` that equals `name` ignoring case, the exact
// one first; when none exists, `name` in capitals, as DOS creates every name.
std::string name_in_folder(int drive, const std::string &relative, const std::string &name);
// Takes in what changed in the folders looked at so far: before each resolve.
void take_folder_reports();
// The handle of folder `relative` of `drive` that its index holds open (opened
// beneath the drive's root when it was read; the index lets go of it when the folder
// or one above it is moved or removed), or -1 where the folder has no index.
int indexed_folder_handle(int drive, const std::string &relative);
// Forgets the names of `drive`'s folders (-1: of every drive).
void forget_folders(int drive);
// This program made (`made`) or removed the name `r` resolved to: told to the index
// where it follows the program's own changes (index_own_changes_only); the kernel's
// reports tell it otherwise.
void note_name_change(const resolved_path &r, bool made);

}  // namespace host
}  // namespace vexo

#endif


# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/platform/host/dos_drives.cpp" "src/platform/host/CMakeFiles/vexo_host_dos.dir/dos_drives.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_dos.dir/dos_drives.cpp.o.d"
  "/work/main/src/platform/host/dos_files.cpp" "src/platform/host/CMakeFiles/vexo_host_dos.dir/dos_files.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_dos.dir/dos_files.cpp.o.d"
  "/work/main/src/platform/host/dos_process.cpp" "src/platform/host/CMakeFiles/vexo_host_dos.dir/dos_process.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_dos.dir/dos_process.cpp.o.d"
  "/work/main/src/platform/host/drive_map.cpp" "src/platform/host/CMakeFiles/vexo_host_dos.dir/drive_map.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_dos.dir/drive_map.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")

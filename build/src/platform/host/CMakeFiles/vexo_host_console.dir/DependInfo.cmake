
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/platform/console.cpp" "src/platform/host/CMakeFiles/vexo_host_console.dir/__/console.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_console.dir/__/console.cpp.o.d"
  "/work/main/src/platform/host/cells.cpp" "src/platform/host/CMakeFiles/vexo_host_console.dir/cells.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_console.dir/cells.cpp.o.d"
  "/work/main/src/platform/host/cp437.cpp" "src/platform/host/CMakeFiles/vexo_host_console.dir/cp437.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_console.dir/cp437.cpp.o.d"
  "/work/main/src/platform/host/keys.cpp" "src/platform/host/CMakeFiles/vexo_host_console.dir/keys.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_console.dir/keys.cpp.o.d"
  "/work/main/src/platform/host/sound_clock.cpp" "src/platform/host/CMakeFiles/vexo_host_console.dir/sound_clock.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_console.dir/sound_clock.cpp.o.d"
  "/work/main/src/platform/host/tty.cpp" "src/platform/host/CMakeFiles/vexo_host_console.dir/tty.cpp.o" "gcc" "src/platform/host/CMakeFiles/vexo_host_console.dir/tty.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")

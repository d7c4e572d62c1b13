
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/front_end/dialogue.cpp" "CMakeFiles/vexo_front_end.dir/src/front_end/dialogue.cpp.o" "gcc" "CMakeFiles/vexo_front_end.dir/src/front_end/dialogue.cpp.o.d"
  "/work/main/src/front_end/installer.cpp" "CMakeFiles/vexo_front_end.dir/src/front_end/installer.cpp.o" "gcc" "CMakeFiles/vexo_front_end.dir/src/front_end/installer.cpp.o.d"
  "/work/main/src/front_end/wait_enter_or_esc.cpp" "CMakeFiles/vexo_front_end.dir/src/front_end/wait_enter_or_esc.cpp.o" "gcc" "CMakeFiles/vexo_front_end.dir/src/front_end/wait_enter_or_esc.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/CMakeFiles/vexo_payload.dir/DependInfo.cmake"
  "/work/main/build/src/platform/host/CMakeFiles/vexo_host_console.dir/DependInfo.cmake"
  "/work/main/build/src/platform/host/CMakeFiles/vexo_host_dos.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")

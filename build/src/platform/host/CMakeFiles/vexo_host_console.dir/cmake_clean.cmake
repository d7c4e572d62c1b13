file(REMOVE_RECURSE
  "CMakeFiles/vexo_host_console.dir/__/console.cpp.o"
  "CMakeFiles/vexo_host_console.dir/__/console.cpp.o.d"
  "CMakeFiles/vexo_host_console.dir/cells.cpp.o"
  "CMakeFiles/vexo_host_console.dir/cells.cpp.o.d"
  "CMakeFiles/vexo_host_console.dir/cp437.cpp.o"
  "CMakeFiles/vexo_host_console.dir/cp437.cpp.o.d"
  "CMakeFiles/vexo_host_console.dir/keys.cpp.o"
  "CMakeFiles/vexo_host_console.dir/keys.cpp.o.d"
  "CMakeFiles/vexo_host_console.dir/sound_clock.cpp.o"
  "CMakeFiles/vexo_host_console.dir/sound_clock.cpp.o.d"
  "CMakeFiles/vexo_host_console.dir/tty.cpp.o"
  "CMakeFiles/vexo_host_console.dir/tty.cpp.o.d"
  "libvexo_host_console.a"
  "libvexo_host_console.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/vexo_host_console.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()

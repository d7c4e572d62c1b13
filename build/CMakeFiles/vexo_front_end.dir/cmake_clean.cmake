file(REMOVE_RECURSE
  "CMakeFiles/vexo_front_end.dir/src/front_end/dialogue.cpp.o"
  "CMakeFiles/vexo_front_end.dir/src/front_end/dialogue.cpp.o.d"
  "CMakeFiles/vexo_front_end.dir/src/front_end/installer.cpp.o"
  "CMakeFiles/vexo_front_end.dir/src/front_end/installer.cpp.o.d"
  "CMakeFiles/vexo_front_end.dir/src/front_end/wait_enter_or_esc.cpp.o"
  "CMakeFiles/vexo_front_end.dir/src/front_end/wait_enter_or_esc.cpp.o.d"
  "libvexo_front_end.a"
  "libvexo_front_end.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/vexo_front_end.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()

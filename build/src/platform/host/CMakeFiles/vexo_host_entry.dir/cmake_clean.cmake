file(REMOVE_RECURSE
  "CMakeFiles/vexo_host_entry.dir/runner.cpp.o"
  "CMakeFiles/vexo_host_entry.dir/runner.cpp.o.d"
  "libvexo_host_entry.a"
  "libvexo_host_entry.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/vexo_host_entry.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()

file(REMOVE_RECURSE
  "CMakeFiles/vexo-setup.dir/src/platform/host/vexo_setup.cpp.o"
  "CMakeFiles/vexo-setup.dir/src/platform/host/vexo_setup.cpp.o.d"
  "vexo-setup"
  "vexo-setup.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/vexo-setup.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()

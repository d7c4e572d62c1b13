file(REMOVE_RECURSE
  "CMakeFiles/vexo_test_support.dir/support/test_support.cpp.o"
  "CMakeFiles/vexo_test_support.dir/support/test_support.cpp.o.d"
  "libvexo_test_support.a"
  "libvexo_test_support.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/vexo_test_support.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()

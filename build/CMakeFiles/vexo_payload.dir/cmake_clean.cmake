file(REMOVE_RECURSE
  "CMakeFiles/vexo_payload.dir/src/payload/payload.cpp.o"
  "CMakeFiles/vexo_payload.dir/src/payload/payload.cpp.o.d"
  "libvexo_payload.a"
  "libvexo_payload.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/vexo_payload.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()

file(REMOVE_RECURSE
  "CMakeFiles/vexo_host_dos.dir/dos_drives.cpp.o"
  "CMakeFiles/vexo_host_dos.dir/dos_drives.cpp.o.d"
  "CMakeFiles/vexo_host_dos.dir/dos_files.cpp.o"
  "CMakeFiles/vexo_host_dos.dir/dos_files.cpp.o.d"
  "CMakeFiles/vexo_host_dos.dir/dos_process.cpp.o"
  "CMakeFiles/vexo_host_dos.dir/dos_process.cpp.o.d"
  "CMakeFiles/vexo_host_dos.dir/drive_map.cpp.o"
  "CMakeFiles/vexo_host_dos.dir/drive_map.cpp.o.d"
  "libvexo_host_dos.a"
  "libvexo_host_dos.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/vexo_host_dos.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()

file(REMOVE_RECURSE
  "libvexo_host_dos.a"
)

file(REMOVE_RECURSE
  "libvexo_host_entry.a"
)

file(REMOVE_RECURSE
  "libvexo_host_console.a"
)

file(REMOVE_RECURSE
  "libvexo_front_end.a"
)

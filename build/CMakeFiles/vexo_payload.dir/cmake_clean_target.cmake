file(REMOVE_RECURSE
  "libvexo_payload.a"
)

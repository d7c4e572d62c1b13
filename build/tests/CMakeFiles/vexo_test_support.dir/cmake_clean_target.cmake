file(REMOVE_RECURSE
  "libvexo_test_support.a"
)

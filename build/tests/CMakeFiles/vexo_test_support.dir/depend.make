# Empty dependencies file for vexo_test_support.
# This may be replaced when dependencies are built.

# Empty dependencies file for vexo_front_end.
# This may be replaced when dependencies are built.

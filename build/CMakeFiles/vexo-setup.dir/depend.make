# Empty dependencies file for vexo-setup.
# This may be replaced when dependencies are built.

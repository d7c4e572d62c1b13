# Empty dependencies file for vexo_host_dos.
# This may be replaced when dependencies are built.

# Empty dependencies file for vexo_host_console.
# This may be replaced when dependencies are built.

# Empty dependencies file for vexo_host_entry.
# This may be replaced when dependencies are built.

# Empty dependencies file for vexo_payload.
# This may be replaced when dependencies are built.

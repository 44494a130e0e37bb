#!/bin/sh
# Test helper: a script that lacks the execute permission.
echo should never run

# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DPROFILE=... -DHELP=... -DDEST=... -P stage_data.cmake
file(MAKE_DIRECTORY "${DEST}")
if(NOT EXISTS "${DEST}/korvane.ini" AND NOT IS_SYMLINK "${DEST}/korvane.ini")
    file(COPY_FILE "${PROFILE}" "${DEST}/korvane.ini")
endif()
if(EXISTS "${HELP}")
    file(COPY_FILE "${HELP}" "${DEST}/korvane.hlp" ONLY_IF_DIFFERENT)
endif()

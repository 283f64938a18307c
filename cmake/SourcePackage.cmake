# SPDX-License-Identifier: GPL-3.0-or-later
# The project's source package, made beside the binary ones by
# cpack --config CPackSourceConfig.cmake: the tree as it is, without the
# build folders and what git keeps for itself.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-source)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git(/|$)" "/build/" "\\\\.user$")

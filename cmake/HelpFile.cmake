# Compiles the help topics of resources/help into nbhelp.chm and puts it
# beside the built program, where the help window looks first.
include(GNUInstallDirs)
if(ND_CORE_ONLY OR NOT TARGET nimbledesk)
  return()
endif()

find_program(ND_CHMCMD chmcmd)
if(NOT ND_CHMCMD)
  message(FATAL_ERROR "chmcmd not found: install fp-utils to build the help file")
endif()

set(ND_HELP_SOURCE_DIR ${PROJECT_SOURCE_DIR}/resources/help)
file(GLOB ND_HELP_SOURCES CONFIGURE_DEPENDS ${ND_HELP_SOURCE_DIR}/*)
set(ND_HELP_STAGE_DIR ${PROJECT_BINARY_DIR}/help)
set(ND_HELP_FILE ${ND_HELP_STAGE_DIR}/nbhelp.chm)
file(MAKE_DIRECTORY ${ND_HELP_STAGE_DIR})

# chmcmd reads the topics beside the project file and writes the compiled
# file into its working directory.
add_custom_command(OUTPUT ${ND_HELP_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ND_HELP_FILE}
  COMMAND ${ND_CHMCMD} --verbosity 0 ${ND_HELP_SOURCE_DIR}/nbhelp.hhp
  WORKING_DIRECTORY ${ND_HELP_STAGE_DIR}
  DEPENDS ${ND_HELP_SOURCES}
  COMMENT "Compiling help file nbhelp.chm"
  VERBATIM)
add_custom_target(nbhelp ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ND_HELP_FILE} $<TARGET_FILE_DIR:nimbledesk>/nbhelp.chm
  DEPENDS ${ND_HELP_FILE}
  VERBATIM)
add_dependencies(nimbledesk nbhelp)

install(FILES ${ND_HELP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/nimbledesk)

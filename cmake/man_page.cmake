# Manual pages are kept as roff beside their programs and installed
# compressed, as Debian keeps them.
find_program(GZIP gzip REQUIRED)

# quorel_man_page(NAME SECTION): compresses NAME.SECTION from the current
# source folder at build time and installs it in man/manSECTION.
function(quorel_man_page name section)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${name}.${section})
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.${section}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_CURRENT_BINARY_DIR}/${name}.${section}
    COMMAND ${GZIP} -9 -n -f ${CMAKE_CURRENT_BINARY_DIR}/${name}.${section}
    DEPENDS ${source}
    VERBATIM
    COMMENT "Compressing the manual page ${name}(${section})")
  add_custom_target(${name}_man_page ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

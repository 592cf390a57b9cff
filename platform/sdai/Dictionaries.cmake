# SDAI dictionaries compiled from the EXPRESS long forms in STEPEXPORT_SCHEMA_DIR by express2dict.
# The generated sources live in the build tree only. Order matters: the run-time lists the
# dictionaries in this order, and a schema name without identifier finds the last one.
set(_sdai_generated_dir "${CMAKE_BINARY_DIR}/generated/sdai")
file(MAKE_DIRECTORY "${_sdai_generated_dir}")
set(_sdai_dictionary_order 0)
set(_sdai_dictionary_sources)

# sdai_dictionary(<file.exp> [OIDS <identifier>...]): the first identifier is written for new models.
function(sdai_dictionary file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OIDS")
  get_filename_component(_stem "${file}" NAME_WE)
  set(_in "${STEPEXPORT_SCHEMA_DIR}/${file}")
  set(_out "${_sdai_generated_dir}/SdaiDictionary_${_stem}.cpp")
  set(_oid_args)
  foreach(oid IN LISTS arg_OIDS)
    list(APPEND _oid_args --oid "${oid}")
  endforeach()
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND express2dict "${_in}" "${_out}" --order ${_sdai_dictionary_order} ${_oid_args}
    DEPENDS express2dict "${_in}"
    COMMENT "Compiling the SDAI dictionary of ${file}"
    VERBATIM)
  math(EXPR _next "${_sdai_dictionary_order} + 1")
  set(_sdai_dictionary_order ${_next} PARENT_SCOPE)
  set(_sdai_dictionary_sources ${_sdai_dictionary_sources} "${_out}" PARENT_SCOPE)
endfunction()

sdai_dictionary(ap203.exp)
sdai_dictionary(ap203e2_mim_lf.exp OIDS "{ 1 0 10303 403 2 1 2 }")
sdai_dictionary(AP214E3_2010.exp OIDS "{ 1 0 10303 214 1 1 1 1 }" "{ 1 0 10303 214 3 1 1 }")
sdai_dictionary(ap242e1_mim_lf.exp OIDS "{ 1 0 10303 442 1 1 4 }")
sdai_dictionary(ap242e2_mim_lf.exp OIDS "{ 1 0 10303 442 3 1 4 }")
sdai_dictionary(ap242e3_mim_lf.exp OIDS "{ 1 0 10303 442 4 1 4 }")
sdai_dictionary(ap242e4_mim_lf.exp OIDS "{ 1 0 10303 442 5 1 4 }")
sdai_dictionary(IFC2X3_TC1.exp)
sdai_dictionary(IFC4.exp)
sdai_dictionary(IFC4X1.exp)
sdai_dictionary(IFC4X2.exp)
sdai_dictionary(IFC4X3_ADD2.exp)

# Tables only: optimising them buys nothing and costs compile time.
if(NOT MSVC)
  set_source_files_properties(${_sdai_dictionary_sources} PROPERTIES COMPILE_OPTIONS "-O0")
endif()
target_sources(QORPlatform PRIVATE ${_sdai_dictionary_sources})

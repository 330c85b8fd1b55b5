# The layers of src/, lowest first, and which folders each may include from. A source that
# includes a header of a layer above its own stops the configure step with the offending line,
# so a back edge cannot creep in unnoticed.
set(BRAXMORE_LAYER_sys sys)
set(BRAXMORE_LAYER_analysis analysis sys)
set(BRAXMORE_LAYER_setup setup analysis sys)
set(BRAXMORE_LAYER_report report analysis sys)
set(BRAXMORE_LAYER_run run setup report analysis sys)

function(braxmore_check_layers)
  foreach(layer sys analysis setup report run)
    file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${layer}/*.hpp" "${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp")
    foreach(source ${sources})
      file(STRINGS "${source}" includes REGEX "^#include \"[^/\"]+/")
      foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^/\"]+)/.*" "\\1" folder "${line}")
        if(NOT folder IN_LIST BRAXMORE_LAYER_${layer})
          file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${source}")
          message(FATAL_ERROR "${shown}: ${line}: the ${layer} layer may include only from: ${BRAXMORE_LAYER_${layer}}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

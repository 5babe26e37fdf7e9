# Runs PROGRAM with ARGS (a list) and fails unless its exit status is STATUS and what it prints
# on stdout and stderr together is exactly OUTPUT.
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${arguments}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL STATUS OR NOT "${out}${err}" STREQUAL "${OUTPUT}\n")
    message(FATAL_ERROR "expected status ${STATUS} and \"${OUTPUT}\"\n"
                        "got status ${status} and \"${out}${err}\"")
endif()

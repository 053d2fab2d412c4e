# Runs the 600 s automatic session with seed 7 and checks that its summary and timeline show every flow
# the player plays: both revivals, the hospital, the water, the helicopter, the tank, a boat, a gun stand,
# two guns fired, an officer killed, four stars, and play going on after a revival.
execute_process(COMMAND ${GANGCITY} run --seconds 600 --seed 7 OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the session ended with status ${rc}\n${out}\n${err}")
endif()
set(missing "")
foreach(pattern
    "revived for coins×[1-9]"
    "revived by advertisement×[1-9]"
    "woke at the hospital×[2-9]"
    "falls into water×[1-9]"
    "helicopter flights×[1-9]"
    "tank drives×[1-9]"
    "boat trips×[1-9]"
    "guns taken from a gun stand×[1-9]"
    "shots with the pistol×[1-9]"
    "shots with the rifle×[1-9]"
    "officers killed×[1-9]"
    "reached four stars×[1-9]"
    "highest wanted level [4-5]"
    "activities after a revival×([2-9]|[1-9][0-9])"
    "player wakes at the hospital"
    "player dies")
  if(NOT out MATCHES "${pattern}")
    string(APPEND missing "\n  ${pattern}")
  endif()
endforeach()
if(missing)
  string(REGEX MATCH "summary.*" summary "${out}")
  message(FATAL_ERROR "the session does not show:${missing}\n${summary}")
endif()

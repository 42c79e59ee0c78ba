// The script and timeline builtins: reading and running scripts, editing timelines.
#pragma once

void ResourceScript_RegisterBuiltins();   // script_name .. script_execute, in their fixed order
void ResourceTimeline_RegisterBuiltins(); // timeline_name .. timeline_moment_add_script

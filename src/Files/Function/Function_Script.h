// The script and timeline builtins: reading and running scripts, editing timelines.
#pragma once

// Their rows join the resource family's registration (Resource_RegisterBuiltins) after each
// family's name and existence builtins; call before it.
void ResourceScript_SetRows();   // script_get_text, script_execute
void ResourceTimeline_SetRows(); // timeline_add .. timeline_moment_add_script

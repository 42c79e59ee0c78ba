// The object builtins: reading and changing objects, their parents and events, at run time.
#pragma once

void ResourceObject_RegisterBuiltins(); // object_name .. object_event_clear, in their fixed order

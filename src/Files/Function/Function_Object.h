// The object builtins: reading and changing objects, their parents and events, at run time.
#pragma once

// Joins the resource family's registration after object_event_add; call before it.
void ResourceObject_SetRows(); // object_get_sprite .. object_event_clear, in their fixed order

// The http_* builtins: asynchronous requests whose answers reach scripts as the HTTP event.
#pragma once

void Http_RegisterBuiltins(); // http_get, http_post_string, http_request, in that order

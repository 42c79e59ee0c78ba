// The http_* builtins: asynchronous requests whose answers reach scripts as the HTTP event.
#pragma once

// They register with the file family (Function_File_Register.cpp).

// The message box of start-up and internal errors.
#include "Files/Code/Code_MessageBox.h"

#include "Files/Base/Dialog.h"
#include "Files/Code/Code_ErrorServices.h"

void ShowMessageBox(const char *text) {
    Error_Services().LeaveFullscreen();
    Dialog_Backend().ShowMessage(text != nullptr ? text : "");
}

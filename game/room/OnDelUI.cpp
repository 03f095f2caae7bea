/*
 * Deactivates the object instead of destroying it, so it can be shown again.
 */
#include "room/OnDelUI.h"

TB_REGISTER_COMPONENT(OnDelUI)

void OnDelUI::OnEndWarnNew() { gameObject()->SetActive(false); }

// The session may include the ground floor.
#pragma once

/* not_built.h - where a feature of a later part of the windowed program stands today: asked for
 * by the user, a box says it is not built yet; called on the way (start-up, shut-down), a line
 * in the internal log says so. Nothing is pretended done. */
#ifndef QX_GUI_NOT_BUILT_H
#define QX_GUI_NOT_BUILT_H

class Dravonel10;

void route_not_built(Dravonel10 *p_mform, const wchar_t *feature, int asked_by_user);

#endif

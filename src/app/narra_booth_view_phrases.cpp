// CNarra_BoothView: the phrase commands (IN, OUT, BACK, NEXT, MARK, split). They come
// with the phrase desk; until then each handler starts nothing and changes nothing.

#include "app/narra_booth_view.h"

namespace app {

void CNarra_BoothView::OnInButton() {}
void CNarra_BoothView::OnOutButton() {}
void CNarra_BoothView::OnBackButton() {}
void CNarra_BoothView::OnNextButton() {}
void CNarra_BoothView::OnMarkButton() {}
void CNarra_BoothView::OnSplitPhrase() {}

}  // namespace app
